// OpenJPEG reached through dlopen on the first JPEG 2000 image read or
// written rather than linked, so that processes that meet none do not map
// it. One namespace for the reader and the writer: the library is opened
// once. Call kestrel::openjpeg::opj_x(...) where the plain function would be
// called; its types and macros stay OpenJPEG's. Without the library every
// call returns its type's zero (a null codec or stream, or false), so the
// image is refused as one that cannot be decoded or made.
#pragma once

#include <openjpeg.h>

#include "engine/include/KestrelLazy.h"

namespace kestrel::openjpeg {

KESTREL_LAZY_LIBRARY("libopenjp2.so.7")

KESTREL_LAZY_CALL(opj_create_compress)
KESTREL_LAZY_CALL(opj_create_decompress)
KESTREL_LAZY_CALL(opj_decode)
KESTREL_LAZY_CALL(opj_destroy_codec)
KESTREL_LAZY_CALL(opj_destroy_cstr_info)
KESTREL_LAZY_CALL(opj_encode)
KESTREL_LAZY_CALL(opj_end_compress)
KESTREL_LAZY_CALL(opj_end_decompress)
KESTREL_LAZY_CALL(opj_get_cstr_info)
KESTREL_LAZY_CALL(opj_image_create)
KESTREL_LAZY_CALL(opj_image_destroy)
KESTREL_LAZY_CALL(opj_read_header)
KESTREL_LAZY_CALL(opj_set_decoded_resolution_factor)
KESTREL_LAZY_CALL(opj_set_default_decoder_parameters)
KESTREL_LAZY_CALL(opj_set_default_encoder_parameters)
KESTREL_LAZY_CALL(opj_set_error_handler)
KESTREL_LAZY_CALL(opj_set_info_handler)
KESTREL_LAZY_CALL(opj_set_warning_handler)
KESTREL_LAZY_CALL(opj_setup_decoder)
KESTREL_LAZY_CALL(opj_setup_encoder)
KESTREL_LAZY_CALL(opj_start_compress)
KESTREL_LAZY_CALL(opj_stream_create)
KESTREL_LAZY_CALL(opj_stream_destroy)
KESTREL_LAZY_CALL(opj_stream_set_read_function)
KESTREL_LAZY_CALL(opj_stream_set_seek_function)
KESTREL_LAZY_CALL(opj_stream_set_skip_function)
KESTREL_LAZY_CALL(opj_stream_set_user_data)
KESTREL_LAZY_CALL(opj_stream_set_user_data_length)
KESTREL_LAZY_CALL(opj_stream_set_write_function)

}  // namespace kestrel::openjpeg
