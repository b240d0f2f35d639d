#include "platform/window/PropertiesSheet.h"

#include "platform/files/NativePath.h"
#include "platform/files/WatchedCalls.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <optional>

namespace platform {
namespace {

std::optional<QDBusConnection> testBus;

QDBusConnection bus() { return testBus ? *testBus : QDBusConnection::sessionBus(); }

// The folder and the name, split at the last "/"; the root is its own name.
struct Place {
    QString folder;
    QString name;
};
Place placeOf(const QString& path) {
    const QString full = absolutePath(path);
    const qsizetype slash = full.lastIndexOf(u'/');
    if (full == QStringLiteral("/"))
        return {full, full};
    return {slash == 0 ? QStringLiteral("/") : full.left(slash), full.mid(slash + 1)};
}

QString sizeText(qint64 bytes) {
    const QLocale locale;
    return locale.toString(bytes) + (bytes == 1 ? QStringLiteral(" Byte") : QStringLiteral(" Bytes"));
}

// The locale's short date with a four-digit year, and its short time.
QString modifiedText(const QDateTime& time) {
    const QLocale locale;
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    if (!dateFormat.contains(QLatin1StringView("yyyy")))
        dateFormat.replace(QLatin1StringView("yy"), QLatin1StringView("yyyy"));
    return locale.toString(time.date(), dateFormat) + u' ' + locale.toString(time.time(), QLocale::ShortFormat);
}

QString permissionText(unsigned permissions) {
    static const char letters[] = "rwxrwxrwx";
    QString text;
    for (int i = 0; i < 9; ++i)
        text += (permissions & (0400u >> i)) != 0 ? QLatin1Char(letters[i]) : QLatin1Char('-');
    return text;
}

void addRow(QFormLayout* form, const QString& label, const QString& name, const QString& value) {
    auto* field = new QLabel(value);
    field->setObjectName(name);
    // File names are data, never markup.
    field->setTextFormat(Qt::PlainText);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(label, field);
}

}  // namespace

namespace properties {

QString itemUri(const QString& path) {
    // Built from the name's bytes: QUrl would turn a byte that is not UTF-8
    // into U+FFFD, which names another file.
    return QStringLiteral("file://")
           + QString::fromLatin1(nativePath(absolutePath(path)).toPercentEncoding(QByteArrayLiteral("/!$&'()*+,;=:@")));
}

QDialog* showOwnWindow(const QString& path, QWidget* owner) {
    const Place place = placeOf(path);
    const PathFacts facts = factsOf(path);
    const QString& name = place.name;

    auto* dialog = new QDialog(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Eigenschaften von %1").arg(name));

    auto* form = new QFormLayout;
    addRow(form, QStringLiteral("Name:"), QStringLiteral("name"), name);
    addRow(form, QStringLiteral("Ort:"), QStringLiteral("location"), place.folder);
    // A share that does not answer says so where the file's facts stand.
    const QString notReady = watched::notReadyText();
    addRow(form, QStringLiteral("Größe:"), QStringLiteral("size"),
           facts.notReady ? notReady : facts.regular ? sizeText(facts.size) : QString());
    addRow(form, QStringLiteral("Geändert am:"), QStringLiteral("modified"),
           facts.notReady ? notReady : modifiedText(facts.modified));
    addRow(form, QStringLiteral("Berechtigungen:"), QStringLiteral("permissions"),
           facts.notReady ? notReady : permissionText(facts.permissions));

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);

    dialog->setModal(false);
    dialog->show();
    return dialog;
}

void useBus(const QDBusConnection& connection) { testBus = connection; }

void useSessionBus() { testBus.reset(); }

}  // namespace properties

namespace {

// A path that names nothing shows nothing; one on a share that does not
// answer shows what is known and that the share does not answer.
bool worthShowing(const QString& path) {
    const PathFacts facts = factsOf(path);
    return facts.exists || facts.notReady;
}

}  // namespace

int showProperties(const QString& path, QWidget* owner) {
    if (path.isEmpty() || !worthShowing(path))
        return PropertiesNotShown;

    const QDBusConnection connection = bus();
    if (!connection.isConnected()) {
        properties::showOwnWindow(path, owner);
        return PropertiesOwnWindow;
    }

    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
    call << QStringList{properties::itemUri(path)} << QString();

    // Not asking first whether a file manager is registered: that question
    // would wait for the bus, and the bus starts one that is installed but
    // not running. A refusal comes back as an error; then we show our own.
    QObject* keeper = owner ? static_cast<QObject*>(owner) : QCoreApplication::instance();
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call), keeper);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [path, owner](QDBusPendingCallWatcher* self) {
        self->deleteLater();
        // The watcher lives no longer than the owner, so owner is still there.
        if (self->isError() && worthShowing(path))
            properties::showOwnWindow(path, owner);
    });
    return PropertiesAskedDesktop;
}

}  // namespace platform
