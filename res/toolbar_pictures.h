#pragma once
// The picture of each tool-bar button: the freedesktop icon name a desktop
// theme may supply (empty where no standard name fits) and the program's own
// picture, which every button has so the bars are whole without a theme.
#include <string>

struct ToolButtonPicture {
  std::string themeName;  // "media-playback-start", or empty
  std::string own;        // base name of the own picture in res/icons ("play_once")
};

// The picture of button id; both names empty for an id that is no button.
ToolButtonPicture ToolButtonPictureOf(int id);
