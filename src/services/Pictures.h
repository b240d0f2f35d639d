#pragma once

#include "platform/window/ImageList.h"

#include <QIcon>
#include <QImage>
#include <QPainterPath>

// The image lists of the themed windows, drawn by the program itself on first
// use and kept for the program's life: picture 1 normal, 2 hover, 3 pressed.
namespace shell::pictures {

// 177 x 30 tabs of the command column.
const platform::ImageList& ImageNew();
const platform::ImageList& ImageOpen();
const platform::ImageList& ImageSave();
const platform::ImageList& ImageClose();
const platform::ImageList& ImagePrint();
const platform::ImageList& ImageHelp();
const platform::ImageList& ImageEnd();

// 120 x 30 pills: OK and Cancel of the panels and dialogs, Replace of the
// find dialog.
const platform::ImageList& ImageOK();
const platform::ImageList& ImageCancel();
const platform::ImageList& ImageReplace();

// 90 x 28 bars beside the editor.
const platform::ImageList& ImageSearch();
const platform::ImageList& ImageSaveNow();
const platform::ImageList& ImageEncode();

// The minimise block's outline: a block of w x h with left corners of radius r.
QPainterPath roundedLeftBlock(double w, double h, double r);

// 41 x 40 minimise block.
const platform::ImageList& ImageMini();

// The program's icon, square, `size` pixels wide: the frame's purple elbow,
// the olive title bar, the orange minimise block and lines of text on black.
QImage ProgramIcon(int size);
// The icon at the sizes desktops ask for, for the window and the tray.
const QIcon& ProgramIcons();

}  // namespace shell::pictures
