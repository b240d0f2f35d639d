#include "commands/frmPrinting.h"

#include "platform/window/Twips.h"
#include "shell/MainScreen.h"

#include <QFontMetrics>

namespace twips = platform::twips;

namespace {

constexpr double LabelDesignLeft = 1530, LabelDesignTop = 150, LabelDesignWidth = 75, LabelDesignHeight = 195;

}  // namespace

// A tool window gets no taskbar button.
frmPrinting::frmPrinting() : platform::Form(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmPrinting"));
    QPalette back = palette();
    back.setColor(QPalette::Window, Qt::black);
    setPalette(back);
    setAutoFillBackground(true);
    twips::Move(this, 0, 0, 3180, 1140);

    Label1 = new platform::Label(QString(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    Label1->setFont(font);
    QPalette green = Label1->palette();
    green.setColor(QPalette::WindowText, QColor(0, 255, 0));
    green.setColor(QPalette::Window, Qt::black);
    Label1->setPalette(green);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Line4 = new platform::Line(0, 0, 7470, 0, QColor(0xC0, 0xC0, 0xC0), 1, this);
    Line1 = new platform::Line(0, 0, 0, 1150, QColor(0xFF, 0xFF, 0xFF), 1, this);
    Line2 = new platform::Line(3160, 0, 3160, 1150, QColor(0xE0, 0xE0, 0xE0), 1, this);
    Line3 = new platform::Line(0, 1120, 7470, 1120, QColor(0x80, 0x80, 0x80), 1, this);

    Command1 = new QPushButton(QStringLiteral("&Abbrechen"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    twips::Move(Command1, 840, 1200, 1455, 375);
    resetToDesign();
}

void frmPrinting::Form_Load() {
    setWindowState(Qt::WindowNoState);
    twips::centreOnScreen(this);
}

void frmPrinting::resetToDesign() {
    Label1->setText(QString());
    twips::Move(Label1, LabelDesignLeft, LabelDesignTop, LabelDesignWidth, LabelDesignHeight);
    Command1->hide();
}

void frmPrinting::setMessage(const QString& caption) {
    Label1->setText(caption);
    QString lines = caption;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    const QRect needed = QFontMetrics(Label1->font()).boundingRect(QRect(), Qt::AlignHCenter, lines);
    const double width = twips::fromPixels(needed.width() + 2);
    const double centre = LabelDesignLeft + LabelDesignWidth / 2;
    twips::Move(Label1, centre - width / 2, LabelDesignTop, width, twips::fromPixels(needed.height()));
}
