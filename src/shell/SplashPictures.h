#pragma once

#include "platform/window/ImageList.h"

// The pictures of the splash window and the padlock of the locked editor,
// drawn by the program itself on first use and kept for the program's life.
namespace shell::pictures {

// 43 x 41: the olive end cap of the splash's header strip, rounded on the
// left, with its two black lines drawn in.
platform::PictureRef SplashEndCap();

// 138 x 40: the product name in tall, condensed orange capitals on black.
platform::PictureRef SplashWordmark();

// 128 x 128: a silver padlock on a transparent ground.
platform::PictureRef Padlock();

}  // namespace shell::pictures
