#include "platform/PropertiesSheet.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace platform {
namespace {

std::optional<QDBusConnection> testBus;

QDBusConnection bus() { return testBus ? *testBus : QDBusConnection::sessionBus(); }

QFileInfo infoOf(const QString& path) {
    return QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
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

QString permissionText(QFileDevice::Permissions permissions) {
    static const QFileDevice::Permission bits[] = {
        QFileDevice::ReadOwner, QFileDevice::WriteOwner, QFileDevice::ExeOwner,
        QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ExeGroup,
        QFileDevice::ReadOther, QFileDevice::WriteOther, QFileDevice::ExeOther,
    };
    static const char letters[] = "rwxrwxrwx";
    QString text;
    for (int i = 0; i < 9; ++i)
        text += permissions.testFlag(bits[i]) ? QLatin1Char(letters[i]) : QLatin1Char('-');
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
    return QUrl::fromLocalFile(infoOf(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

QDialog* showOwnWindow(const QString& path, QWidget* owner) {
    const QFileInfo info = infoOf(path);
    const QString name = info.fileName().isEmpty() ? info.absoluteFilePath() : info.fileName();

    auto* dialog = new QDialog(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Eigenschaften von %1").arg(name));

    auto* form = new QFormLayout;
    addRow(form, QStringLiteral("Name:"), QStringLiteral("name"), name);
    addRow(form, QStringLiteral("Ort:"), QStringLiteral("location"), info.absolutePath());
    addRow(form, QStringLiteral("Größe:"), QStringLiteral("size"), info.isFile() ? sizeText(info.size()) : QString());
    addRow(form, QStringLiteral("Geändert am:"), QStringLiteral("modified"), modifiedText(info.lastModified()));
    addRow(form, QStringLiteral("Berechtigungen:"), QStringLiteral("permissions"), permissionText(info.permissions()));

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

int showProperties(const QString& path, QWidget* owner) {
    if (path.isEmpty() || !QFileInfo::exists(path))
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
        if (self->isError() && QFileInfo::exists(path))
            properties::showOwnWindow(path, owner);
    });
    return PropertiesAskedDesktop;
}

}  // namespace platform
