/*
 * Maps a tool-bar button's command id to two picture names through one constant hash table, built
 * on the first call and only read after that. The lookup copies the names into the returned
 * strings, so the caller owns its result and nothing is shared with the table. No icon is loaded
 * here; the caller gets names alone.
 */
#include "res/toolbar_pictures.h"

#include <unordered_map>

ToolButtonPicture ToolButtonPictureOf(int id) {
  // Both pointers end up in std::string members, which cannot be built from null, so a row without
  // a theme icon must hold "" and not nullptr.
  struct Row {
    const char* theme;
    const char* own;
  };
  // Keyed by command id, so the order of rows and the group headings have no effect on the result.
  // A second row with the same id would be dropped silently, because the map keeps the first one.
  // For example, 57603 gives "document-save" and "save", while 33048 gives an empty theme name and
  // "snap_grid".
  static const std::unordered_map<int, Row> pictures = {
      // Work.
      {57603, {"document-save", "save"}},
      {57635, {"edit-cut", "cut"}},
      {57634, {"edit-copy", "copy"}},
      {57637, {"edit-paste", "paste"}},
      {32907, {"document-new", "new_vip"}},
      {33048, {"", "snap_grid"}},
      {33050, {"", "auto_crossfade"}},
      {32812, {"", "group"}},
      {32813, {"", "ungroup"}},
      {32782, {"go-first", "cursor_begin"}},
      {32781, {"edit-select-all", "range_all"}},
      {32783, {"go-last", "cursor_end"}},
      {32873, {"", "normalize"}},
      {32806, {"", "extract"}},
      {32967, {"", "physical_loop"}},
      {32921, {"", "crossfade"}},
      {32958, {"media-playback-stop", "stop"}},
      {102, {"media-playback-start", "play_once"}},
      {32956, {"media-playlist-repeat", "play_loop"}},
      {32957, {"", "play_range"}},
      {33022, {"", "play_direction"}},
      {32903, {"media-record", "record"}},
      {33217, {"", "record_multi"}},
      {33271, {"", "mixer"}},
      {57669, {"help-contextual", "context_help"}},
      // Position.
      {32768, {"", "section_begin"}},
      {32769, {"media-seek-backward", "section_left"}},
      {32770, {"go-previous", "half_section_left"}},
      {32771, {"zoom-original", "pixel_sample"}},
      {32772, {"zoom-in", "zoom_in"}},
      {32773, {"", "range_to_section"}},
      {32774, {"zoom-out", "zoom_out"}},
      {32775, {"zoom-fit-best", "show_all"}},
      {32776, {"go-next", "half_section_right"}},
      {32777, {"media-seek-forward", "section_right"}},
      {32778, {"", "section_end"}},
      {32794, {"", "vzoom_in"}},
      {32795, {"", "vrange_to_section"}},
      {32796, {"", "vzoom_out"}},
      {32797, {"", "vshow_all"}},
      {32976, {"", "objborder_left"}},
      {32977, {"", "objborder_right"}},
      {32978, {"", "cursor_left"}},
      {32979, {"", "cursor_right"}},
      {33145, {"", "zoom_1s"}},
      {33146, {"", "zoom_10s"}},
      {33147, {"", "zoom_60s"}},
      {33148, {"", "zoom_10min"}},
      // Range.
      {33024, {"", "cursor_range_start"}},
      {33025, {"", "cursor_range_end"}},
      {32779, {"", "flip_range_left"}},
      {32780, {"", "flip_range_right"}},
      {32879, {"", "begin_zero_left"}},
      {32877, {"", "begin_zero_right"}},
      {32880, {"", "end_zero_left"}},
      {32878, {"", "end_zero_right"}},
      {32937, {"", "range_editor"}},
      {33041, {"", "object_lasso"}},
      // Play.
      {33213, {"", "play_to_cut_start"}},
      {33214, {"", "play_from_cut_start"}},
      {33216, {"", "play_to_cut_end"}},
      {33215, {"", "play_from_cut_end"}},
      {33212, {"", "play_over_cut"}},
      {33324, {"", "punch_mode"}},
      {33396, {"", "punch_record"}},
      {33326, {"", "start_marker"}},
      {33399, {"", "end_marker"}},
      {33357, {"", "remove_markers"}},
      {33398, {"audio-input-microphone", "live_input"}},
      // CD.
      {33150, {"", "cd_track"}},
      {33151, {"", "cd_subindex"}},
      {33156, {"", "cd_indices_edges"}},
      {33183, {"media-optical", "make_cd"}},
  };
  auto it = pictures.find(id);
  // An id without a row gives a value-initialised picture, so testing own for emptiness tells
  // whether the id is known.
  if (it == pictures.end()) return {};
  // The order follows the struct's fields: theme name first, own picture second.
  return {it->second.theme, it->second.own};
}
