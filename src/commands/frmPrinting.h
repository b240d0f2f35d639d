#pragma once

#include "platform/window/Form.h"

#include <QPushButton>

namespace platform {
class Label;
class Line;
}  // namespace platform

// The small black notice that stands on screen while a print job goes to
// the printer.
class frmPrinting : public platform::Form {
    Q_OBJECT

public:
    frmPrinting();

    platform::Label* Label1;
    platform::Line* Line4;
    platform::Line* Line1;
    platform::Line* Line2;
    platform::Line* Line3;
    // A print cannot be cancelled: the button stays hidden and does nothing.
    QPushButton* Command1;

    // Sets the message; the label fits itself to it about its design centre.
    void setMessage(const QString& caption);

protected:
    void Form_Load() override;
    void resetToDesign() override;
};
