#include "commands/Form2.h"
#include "find/frmFind.h"
#include "options/Options.h"
#include "platform/window/Controls.h"
#include "platform/window/Fonts.h"
#include "platform/window/Form.h"
#include "platform/editor/RichEdit.h"
#include "shell/MainScreen.h"
#include "shell/frmSplash.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>

#include <vector>

namespace {

// The caption as drawn: "&" marks the access key, CR alone breaks the line.
QString shown(QString caption) {
    caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    caption.replace(u'\r', u'\n');
    return caption;
}

// Where a caption does not fit its area, a text naming the control; else empty.
QString clipping(QWidget* w, const QString& caption, const QRect& area, int flags) {
    if (caption.isEmpty())
        return {};
    const QFontMetrics metrics(w->font());
    const QRect needs = metrics.boundingRect(area, flags, shown(caption));
    // The letters of the last line end at its descent; its leading is air.
    const int lines = std::max(1, (needs.height() + metrics.leading()) / metrics.lineSpacing());
    const int inked = (lines - 1) * metrics.lineSpacing() + metrics.height();
    if (needs.width() <= area.width() && inked <= area.height())
        return {};
    return QStringLiteral("%1.%2 \"%3\" needs %4 x %5, has %6 x %7")
        .arg(w->window()->objectName(), w->objectName(), caption)
        .arg(needs.width()).arg(inked).arg(area.width()).arg(area.height());
}

QString clipping(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w))
        return clipping(w, label->text(), label->contentsRect(),
                        int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextShowMnemonic);
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return clipping(w, button->text(), platform::captionArea(button), platform::captionFlags(button));
    if (auto* box = qobject_cast<QGroupBox*>(w))
        return clipping(w, box->title(), box->rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic);
    return {};
}

}  // namespace

// Every window built so far, in the faces this desktop draws its fonts with.
class CaptionFit : public TolvendiTest {};

TEST_F(CaptionFit, TheWindowsFontsAreDrawnInFacesOfTheirWidths) {
    platform::fonts::mapWindowsFaces();
    const std::vector<std::pair<const char*, const char*>> faces{
        {"MS Sans Serif", "Liberation Sans"}, {"Arial", "Liberation Sans"}, {"Courier New", "Liberation Mono"}};
    for (const auto& [requested, drawn] : faces)
        EXPECT_EQ(platform::fonts::faceUsed(QFont(QString::fromLatin1(requested))), QString::fromLatin1(drawn));

    // The editor's font keeps the name it was given.
    MainScreen& s = platform::instanceOf<MainScreen>();
    s.Text2->setSelFontName(QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(s.Text2->SelFontName(), QStringLiteral("MS Sans Serif"));
}

TEST_F(CaptionFit, EveryCaptionFitsItsControl) {
    const std::vector<platform::Form*> windows{
        &platform::loaded<MainScreen>(), &platform::loaded<frmFind>(), &platform::loaded<Options>(),
        &platform::loaded<Form2>(),      &platform::instanceOf<frmSplash>()};
    QStringList clipped;
    int captions = 0;
    for (platform::Form* window : windows) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->objectName().isEmpty())
                w->setObjectName(QString::fromLatin1(w->metaObject()->className()));
            const QString fault = clipping(w);
            if (!fault.isEmpty())
                clipped << fault;
            if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w))
                ++captions;
        }
    }
    EXPECT_GT(captions, 20);
    EXPECT_TRUE(clipped.isEmpty()) << qPrintable(clipped.join(u'\n'));
}
