/* Makes japanese.pdf: two pages of Japanese text in Droid Sans Fallback
   (Apache License 2.0, see LICENSE), set with cairo's toy text API, one
   line at a time, as a horizontal page and a two-column page.
   cc japanese.c $(pkg-config --cflags --libs cairo cairo-ft freetype2) -o japanese && ./japanese */
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

static const char* const lines[] = {
    "吾輩は猫である。名前はまだ無い。",
    "どこで生れたかとんと見当がつかぬ。",
    "何でも薄暗いじめじめした所で",
    "ニャーニャー泣いていた事だけは記憶している。",
    "吾輩はここで始めて人間というものを見た。",
    "しかもあとで聞くとそれは書生という",
    "人間中で一番獰悪な種族であったそうだ。",
};

int main(void) {
  FT_Library ft;
  FT_Face face;
  FT_Init_FreeType(&ft);
  if (FT_New_Face(ft, "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 0, &face) != 0) return 1;
  cairo_surface_t* surface = cairo_pdf_surface_create("japanese.pdf", 595, 842);
  cairo_t* cr = cairo_create(surface);
  cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_set_font_face(cr, font);
  cairo_set_font_size(cr, 14);
  for (int i = 0; i < 7; ++i) {
    cairo_move_to(cr, 60, 80 + 24 * i);
    cairo_show_text(cr, lines[i]);
  }
  cairo_show_page(cr);
  cairo_set_font_size(cr, 11);
  for (int col = 0; col < 2; ++col)
    for (int i = 0; i < 7; ++i) {
      cairo_move_to(cr, 40 + 270 * col, 80 + 20 * i);
      cairo_show_text(cr, lines[(i + col * 3) % 7]);
    }
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(font);
  FT_Done_Face(face);
  FT_Done_FreeType(ft);
  return 0;
}
