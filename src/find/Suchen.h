#pragma once

// State of the find commands shared between the main window and the find dialog.

// 1.0 searches downwards, -1.0 upwards.
extern double SearchDirection;
