# After the sample: the words it printed for page 1 are the words pdftotext
# reads from the file it saved, and the PNG it drew shows them (ink where
# the title is, paper below the drawings).
#   cmake -DOUTPUT=<sample's output> -DPDF=<saved file> -DPNG=<drawn page> -P CheckSample.cmake
file(READ "${OUTPUT}" printed)
execute_process(COMMAND pdftotext -f 1 -l 1 -raw "${PDF}" - OUTPUT_VARIABLE text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pdftotext failed on ${PDF}")
endif()
# pdftotext ends a page with a form feed.
string(ASCII 12 form_feed)
string(REPLACE "${form_feed}" " " text "${text}")
string(REGEX MATCHALL "[^ \t\r\n]+" words "${text}")
list(LENGTH words count)
if(NOT printed MATCHES "Page 1 words: ${count}\n")
  message(FATAL_ERROR "pdftotext finds ${count} words on page 1; the sample printed otherwise")
endif()
foreach(word IN LISTS words)
  if(NOT printed MATCHES "\n    ${word} +at \\(")
    message(FATAL_ERROR "the sample did not print the word '${word}' that pdftotext reads")
  endif()
endforeach()
function(mean_of crop out)
  execute_process(COMMAND convert "${PNG}" -crop ${crop} -colorspace Gray -format "%[fx:mean]" info:
                  OUTPUT_VARIABLE mean RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ImageMagick cannot read ${PNG}")
  endif()
  set(${out} ${mean} PARENT_SCOPE)
endfunction()
# At 100 pixels an inch: the title's band, and a band under everything.
mean_of(300x30+100+70 title)
mean_of(600x200+100+700 paper)
if(NOT title LESS 0.97 OR paper LESS 0.999)
  message(FATAL_ERROR "the drawn page does not show the title (${title}) on white paper (${paper})")
endif()
message(STATUS "${count} words agree with pdftotext; the PNG shows them")
