// cairo reached through dlopen on the first drawing call rather than
// linked: with the eleven libraries it needs (pixman and the X11 client
// libraries among them) it was a large share of every process's start-up,
// and only drawing, printing and conversions use it. Call
// cairo::cairo_x(...) where the plain cairo function would be called; its
// types and macros stay cairo's. Without the library every call returns its
// type's zero (null surfaces and contexts) and every status call
// CAIRO_STATUS_NO_MEMORY, so a drawing fails as it does when memory runs out.
#pragma once

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <dlfcn.h>

#include <type_traits>

namespace kestrel::engine::cairo {

// The library's handle, kept for the process's life; null if it is missing.
inline void* Library() {
  // The static is initialised once, even when several threads draw first at the same moment, and a
  // failed load is remembered as well: it is not tried again. RTLD_NOW makes unresolved symbols
  // fail here, as a null handle, instead of in the middle of a drawing. RTLD_LOCAL keeps cairo's
  // symbols from serving lookups by libraries loaded later.
  static void* const library = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
  return library;
}

// F is the function type itself, not a pointer to it, so that F* is what the caller stores. The
// cast isn't checked against the library; the type is right because the macro below takes it from
// cairo's own declaration.
template <class F>
F* Find(const char* name) {
  void* library = Library();
  // The null test matters beyond saving a call: glibc's RTLD_DEFAULT is a null handle, so dlsym
  // would search the whole process rather than fail. A name the library lacks also gives null, so
  // an older cairo loses single functions and not all of them.
  return library != nullptr ? reinterpret_cast<F*>(dlsym(library, name)) : nullptr;
}

// Defines a template with cairo's own name in this namespace. Inside it ::name always means
// cairo's declaration, and it is used only within decltype, which evaluates nothing and so leaves
// no symbol to link against. The pointer is looked up once for each set of argument types: calls
// with ints and with doubles are two instances, and the conversion to double happens at the inner
// call. Since types are deduced, a null pointer must be passed as nullptr; a plain 0 would arrive
// as an int, which doesn't convert.
#define KESTREL_LAZY_CAIRO_WITH(name, missing)                \
  template <class... Args>                                    \
  auto name(Args... args) -> decltype(::name(args...)) {      \
    using Function = std::remove_pointer_t<decltype(&::name)>; \
    static Function* const function = Find<Function>(#name);  \
    if (function == nullptr) return missing;                  \
    return function(args...);                                 \
  }
// The missing expression is pasted inside the function body, which is why it can mention args. A
// value-initialised result is a null pointer for cairo_create and 0 for
// cairo_image_surface_get_stride; for functions returning void it becomes return void(), which is
// valid. Only the return value is supplied: what cairo would write through a pointer argument
// stays as the caller left it.
#define KESTREL_LAZY_CAIRO(name) KESTREL_LAZY_CAIRO_WITH(name, decltype(::name(args...))())
// Zero is CAIRO_STATUS_SUCCESS, so the plain form would report a null surface as good. The fixed
// error lets the usual check after creating a surface or font catch a missing library.
#define KESTREL_LAZY_CAIRO_STATUS(name) KESTREL_LAZY_CAIRO_WITH(name, CAIRO_STATUS_NO_MEMORY)


// A cairo function can be called through this namespace only if it has an entry here, and its name
// must be declared by one of the headers included above. An entry costs nothing at run time until
// the function is first called. The helper macros are undefined after the list so that they don't
// reach the files including this header.
KESTREL_LAZY_CAIRO(cairo_clip)
KESTREL_LAZY_CAIRO(cairo_close_path)
KESTREL_LAZY_CAIRO(cairo_copy_clip_rectangle_list)
KESTREL_LAZY_CAIRO(cairo_copy_path)
KESTREL_LAZY_CAIRO(cairo_create)
KESTREL_LAZY_CAIRO(cairo_curve_to)
KESTREL_LAZY_CAIRO(cairo_destroy)
KESTREL_LAZY_CAIRO(cairo_device_to_user)
KESTREL_LAZY_CAIRO(cairo_device_to_user_distance)
KESTREL_LAZY_CAIRO(cairo_fill)
KESTREL_LAZY_CAIRO(cairo_fill_preserve)
KESTREL_LAZY_CAIRO(cairo_font_face_destroy)
KESTREL_LAZY_CAIRO(cairo_font_face_set_user_data)
KESTREL_LAZY_CAIRO_STATUS(cairo_font_face_status)
KESTREL_LAZY_CAIRO(cairo_font_options_create)
KESTREL_LAZY_CAIRO(cairo_font_options_destroy)
KESTREL_LAZY_CAIRO(cairo_font_options_set_antialias)
KESTREL_LAZY_CAIRO(cairo_font_options_set_hint_metrics)
KESTREL_LAZY_CAIRO(cairo_font_options_set_hint_style)
KESTREL_LAZY_CAIRO(cairo_ft_font_face_create_for_ft_face)
KESTREL_LAZY_CAIRO(cairo_ft_scaled_font_lock_face)
KESTREL_LAZY_CAIRO(cairo_ft_scaled_font_unlock_face)
KESTREL_LAZY_CAIRO(cairo_get_group_target)
KESTREL_LAZY_CAIRO(cairo_get_matrix)
KESTREL_LAZY_CAIRO(cairo_get_operator)
KESTREL_LAZY_CAIRO(cairo_get_source)
KESTREL_LAZY_CAIRO(cairo_glyph_extents)
KESTREL_LAZY_CAIRO(cairo_glyph_path)
KESTREL_LAZY_CAIRO(cairo_identity_matrix)
KESTREL_LAZY_CAIRO(cairo_image_surface_create)
KESTREL_LAZY_CAIRO(cairo_image_surface_get_data)
KESTREL_LAZY_CAIRO(cairo_image_surface_get_format)
KESTREL_LAZY_CAIRO(cairo_image_surface_get_height)
KESTREL_LAZY_CAIRO(cairo_image_surface_get_stride)
KESTREL_LAZY_CAIRO(cairo_image_surface_get_width)
KESTREL_LAZY_CAIRO(cairo_line_to)
KESTREL_LAZY_CAIRO(cairo_mask)
KESTREL_LAZY_CAIRO(cairo_mask_surface)
KESTREL_LAZY_CAIRO(cairo_matrix_init)
KESTREL_LAZY_CAIRO(cairo_matrix_init_identity)
KESTREL_LAZY_CAIRO(cairo_matrix_invert)
KESTREL_LAZY_CAIRO(cairo_matrix_transform_point)
KESTREL_LAZY_CAIRO(cairo_mesh_pattern_begin_patch)
KESTREL_LAZY_CAIRO(cairo_mesh_pattern_curve_to)
KESTREL_LAZY_CAIRO(cairo_mesh_pattern_end_patch)
KESTREL_LAZY_CAIRO(cairo_mesh_pattern_line_to)
KESTREL_LAZY_CAIRO(cairo_mesh_pattern_move_to)
KESTREL_LAZY_CAIRO(cairo_mesh_pattern_set_corner_color_rgb)
KESTREL_LAZY_CAIRO(cairo_move_to)
KESTREL_LAZY_CAIRO(cairo_new_path)
KESTREL_LAZY_CAIRO(cairo_paint)
KESTREL_LAZY_CAIRO(cairo_paint_with_alpha)
KESTREL_LAZY_CAIRO(cairo_path_destroy)
KESTREL_LAZY_CAIRO(cairo_pattern_add_color_stop_rgb)
KESTREL_LAZY_CAIRO(cairo_pattern_add_color_stop_rgba)
KESTREL_LAZY_CAIRO(cairo_pattern_create_for_surface)
KESTREL_LAZY_CAIRO(cairo_pattern_create_linear)
KESTREL_LAZY_CAIRO(cairo_pattern_create_mesh)
KESTREL_LAZY_CAIRO(cairo_pattern_create_radial)
KESTREL_LAZY_CAIRO(cairo_pattern_destroy)
KESTREL_LAZY_CAIRO(cairo_pattern_get_rgba)
KESTREL_LAZY_CAIRO(cairo_pattern_get_surface)
KESTREL_LAZY_CAIRO(cairo_pattern_get_type)
KESTREL_LAZY_CAIRO(cairo_pattern_reference)
KESTREL_LAZY_CAIRO(cairo_pattern_set_extend)
KESTREL_LAZY_CAIRO(cairo_pattern_set_filter)
KESTREL_LAZY_CAIRO(cairo_pattern_set_matrix)
KESTREL_LAZY_CAIRO(cairo_pdf_surface_create)
KESTREL_LAZY_CAIRO(cairo_pdf_surface_create_for_stream)
KESTREL_LAZY_CAIRO(cairo_pdf_surface_set_size)
KESTREL_LAZY_CAIRO(cairo_pop_group)
KESTREL_LAZY_CAIRO(cairo_pop_group_to_source)
KESTREL_LAZY_CAIRO(cairo_ps_surface_create_for_stream)
KESTREL_LAZY_CAIRO(cairo_ps_surface_dsc_begin_page_setup)
KESTREL_LAZY_CAIRO(cairo_ps_surface_dsc_comment)
KESTREL_LAZY_CAIRO(cairo_ps_surface_restrict_to_level)
KESTREL_LAZY_CAIRO(cairo_ps_surface_set_size)
KESTREL_LAZY_CAIRO(cairo_push_group)
KESTREL_LAZY_CAIRO(cairo_push_group_with_content)
KESTREL_LAZY_CAIRO(cairo_rectangle)
KESTREL_LAZY_CAIRO(cairo_rectangle_list_destroy)
KESTREL_LAZY_CAIRO(cairo_reset_clip)
KESTREL_LAZY_CAIRO(cairo_restore)
KESTREL_LAZY_CAIRO(cairo_save)
KESTREL_LAZY_CAIRO(cairo_scale)
KESTREL_LAZY_CAIRO(cairo_scaled_font_create)
KESTREL_LAZY_CAIRO(cairo_scaled_font_destroy)
KESTREL_LAZY_CAIRO_STATUS(cairo_scaled_font_status)
KESTREL_LAZY_CAIRO(cairo_set_antialias)
KESTREL_LAZY_CAIRO(cairo_set_dash)
KESTREL_LAZY_CAIRO(cairo_set_fill_rule)
KESTREL_LAZY_CAIRO(cairo_set_font_face)
KESTREL_LAZY_CAIRO(cairo_set_font_matrix)
KESTREL_LAZY_CAIRO(cairo_set_font_options)
KESTREL_LAZY_CAIRO(cairo_set_font_size)
KESTREL_LAZY_CAIRO(cairo_set_line_cap)
KESTREL_LAZY_CAIRO(cairo_set_line_join)
KESTREL_LAZY_CAIRO(cairo_set_line_width)
KESTREL_LAZY_CAIRO(cairo_set_matrix)
KESTREL_LAZY_CAIRO(cairo_set_miter_limit)
KESTREL_LAZY_CAIRO(cairo_set_operator)
KESTREL_LAZY_CAIRO(cairo_set_source)
KESTREL_LAZY_CAIRO(cairo_set_source_rgb)
KESTREL_LAZY_CAIRO(cairo_set_source_rgba)
KESTREL_LAZY_CAIRO(cairo_show_glyphs)
KESTREL_LAZY_CAIRO(cairo_show_page)
KESTREL_LAZY_CAIRO(cairo_show_text)
KESTREL_LAZY_CAIRO(cairo_stroke)
KESTREL_LAZY_CAIRO(cairo_surface_destroy)
KESTREL_LAZY_CAIRO(cairo_surface_finish)
KESTREL_LAZY_CAIRO(cairo_surface_flush)
KESTREL_LAZY_CAIRO(cairo_surface_get_device_offset)
KESTREL_LAZY_CAIRO(cairo_surface_get_reference_count)
KESTREL_LAZY_CAIRO(cairo_surface_get_type)
KESTREL_LAZY_CAIRO(cairo_surface_map_to_image)
KESTREL_LAZY_CAIRO(cairo_surface_mark_dirty)
KESTREL_LAZY_CAIRO(cairo_surface_reference)
KESTREL_LAZY_CAIRO(cairo_surface_set_device_offset)
KESTREL_LAZY_CAIRO(cairo_surface_set_fallback_resolution)
KESTREL_LAZY_CAIRO(cairo_surface_show_page)
KESTREL_LAZY_CAIRO_STATUS(cairo_surface_status)
KESTREL_LAZY_CAIRO(cairo_surface_unmap_image)
KESTREL_LAZY_CAIRO(cairo_user_to_device)

#undef KESTREL_LAZY_CAIRO_STATUS
#undef KESTREL_LAZY_CAIRO
#undef KESTREL_LAZY_CAIRO_WITH

}  // namespace kestrel::engine::cairo
