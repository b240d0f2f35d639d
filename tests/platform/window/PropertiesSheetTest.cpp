#include "platform/window/PropertiesSheet.h"

#include "platform/files/NativePath.h"

#include "support/StuckCall.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

using namespace platform;

namespace {

// A file manager as the desktop offers it, answering on a bus of the test's own.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> requests;
    QStringList startupIds;

public slots:
    void ShowItemProperties(const QStringList& uris, const QString& startupId) {
        requests << uris;
        startupIds << startupId;
    }
};

// A private message bus: nothing reaches the user's desktop, nothing is
// started on demand.
class PrivateBus {
public:
    ~PrivateBus() {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

    bool start(const QString& folder) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty())
            return false;
        const QString config = folder + QStringLiteral("/bus.conf");
        writeFile(config, QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
            "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>").arg(folder).toUtf8());
        daemon_.start(program, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted(5000))
            return false;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {}
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return !address_.isEmpty();
    }

    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

class PropertiesSheetTest : public TolvendiTest {
protected:
    PropertiesSheetTest() {
        properties::useBus(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                         QStringLiteral("tolvendi-no-bus")));
    }
    ~PropertiesSheetTest() override {
        stuck::reset();
        properties::useSessionBus();
        QDBusConnection::disconnectFromBus(QStringLiteral("tolvendi-no-bus"));
    }

    QList<QDialog*> windows() const { return owner.findChildren<QDialog*>(); }

    QString field(QDialog* window, const char* name) const {
        auto* label = window->findChild<QLabel*>(QLatin1StringView(name));
        return label ? label->text() : QStringLiteral("<missing>");
    }

    QWidget owner;
};

TEST_F(PropertiesSheetTest, WithoutABusOurOwnWindowDescribesTheFile) {
    // Markup in a name is shown as it stands; the size needs 64 bits.
    const QString name = QStringLiteral("Bericht <b>März & Co.txt");
    const QString path = scratchFile(name);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(5'000'000'000LL));   // sparse: costs no disk
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));

    EXPECT_EQ(showProperties(path, &owner), PropertiesOwnWindow);

    ASSERT_EQ(windows().size(), 1);
    QDialog* window = windows().first();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), "Eigenschaften von " + name);
    EXPECT_EQ(field(window, "name"), name);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("name"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(field(window, "location"), scratch());
    EXPECT_EQ(field(window, "size"), QStringLiteral("5.000.000.000 Bytes"));
    EXPECT_EQ(field(window, "modified"), QStringLiteral("05.03.2024 07:08"));
    EXPECT_EQ(field(window, "permissions"), QStringLiteral("rw-r-----"));

    auto* form = window->findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    QStringList captions;
    for (int row = 0; row < form->rowCount(); ++row)
        captions << qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget())->text();
    EXPECT_EQ(captions, (QStringList{"Name:", "Ort:", "Größe:", "Geändert am:", "Berechtigungen:"}));
}

TEST_F(PropertiesSheetTest, OkClosesAndDeletesTheWindow) {
    const QString path = scratchFile(QStringLiteral("eins.txt"));
    writeFile(path, "1");
    ASSERT_EQ(showProperties(path, &owner), PropertiesOwnWindow);
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(field(windows().first(), "size"), QStringLiteral("1 Byte"));

    QPushButton* ok = windows().first()->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    ok->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windows().isEmpty());
}

TEST_F(PropertiesSheetTest, AFolderHasNoSizeButItsOtherProperties) {
    ASSERT_EQ(showProperties(scratch() + QStringLiteral("/"), &owner), PropertiesOwnWindow);
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(field(windows().first(), "name"), QFileInfo(scratch()).fileName());
    EXPECT_EQ(field(windows().first(), "size"), QString());
}

TEST_F(PropertiesSheetTest, NothingIsShownForAPathThatNamesNothing) {
    const QString dangling = scratchFile(QStringLiteral("verwaist.txt"));
    ASSERT_TRUE(QFile::link(scratchFile(QStringLiteral("weg.txt")), dangling));
    for (const QString& path : {QString(), scratchFile(QStringLiteral("fehlt.txt")), dangling}) {
        EXPECT_EQ(showProperties(path, &owner), PropertiesNotShown) << path.toStdString();
        EXPECT_EQ(showProperties(path, nullptr), PropertiesNotShown) << path.toStdString();
    }
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_TRUE(boxes.shown().empty());
}

// A look at the file that does not come back within its limit: the window
// comes with what the path itself says and the share's state for the rest,
// and no box.
TEST_F(PropertiesSheetTest, AShareThatStopsAnsweringShowsTheNameAndThatItIsNotReady) {
    const QString path = scratchFile(QStringLiteral("fern.txt"));
    writeFile(path, "x");
    stuck::stopAt("stat");
    EXPECT_EQ(showProperties(path, &owner), PropertiesOwnWindow);
    EXPECT_GT(stuck::entered(), 0);
    stuck::answer();

    ASSERT_EQ(windows().size(), 1);
    QDialog* window = windows().first();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von fern.txt"));
    EXPECT_EQ(field(window, "name"), QStringLiteral("fern.txt"));
    EXPECT_EQ(field(window, "location"), scratch());
    for (const char* name : {"size", "modified", "permissions"})
        EXPECT_EQ(field(window, name), QStringLiteral("Datenträger nicht bereit")) << name;
    EXPECT_TRUE(boxes.shown().empty());
}

class PropertiesOnABusTest : public PropertiesSheetTest {
protected:
    void SetUp() override {
        if (!bus.start(scratch()))
            GTEST_SKIP() << "no dbus-daemon to run a private bus";
        properties::useBus(bus.connect(QStringLiteral("tolvendi-caller")));
    }

    bool registerFileManager() {
        QDBusConnection desktop = bus.connect(QStringLiteral("tolvendi-file-manager"));
        return desktop.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                      QDBusConnection::ExportAllSlots)
            && desktop.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }

    bool answered() const { return owner.findChildren<QDBusPendingCallWatcher*>().isEmpty(); }

    PrivateBus bus;
    FakeFileManager fileManager;
};

TEST_F(PropertiesOnABusTest, TheDesktopFileManagerIsAskedWithoutWaiting) {
    ASSERT_TRUE(registerFileManager());
    const QString path = scratchFile(QStringLiteral("mit Leer zeichen & ü#.txt"));
    writeFile(path, "x");

    EXPECT_EQ(showProperties(path, &owner), PropertiesAskedDesktop);
    EXPECT_TRUE(fileManager.requests.isEmpty());   // the call went out; nobody waited for it

    QTRY_COMPARE(fileManager.requests.size(), 1);
    EXPECT_EQ(fileManager.requests.first(), QStringList{properties::itemUri(path)});
    EXPECT_EQ(fileManager.startupIds.first(), QString());
    EXPECT_TRUE(properties::itemUri(path).startsWith(QStringLiteral("file:///")));
    EXPECT_TRUE(properties::itemUri(path).endsWith(QStringLiteral("/mit%20Leer%20zeichen%20&%20%C3%BC%23.txt")))
        << properties::itemUri(path).toStdString();
    EXPECT_EQ(QUrl(properties::itemUri(path)).toLocalFile(), path);
    // A byte that is not UTF-8 is sent as that byte, never as U+FFFD.
    EXPECT_TRUE(properties::itemUri(pathFromNative(nativePath(scratch()) + "/x\xE4.txt")).endsWith(u"/x%E4.txt"));

    QTRY_VERIFY(answered());
    EXPECT_TRUE(windows().isEmpty());
}

TEST_F(PropertiesOnABusTest, WithoutAFileManagerAShareThatStopsAnsweringGetsOurOwnWindow) {
    const QString path = scratchFile(QStringLiteral("fern.txt"));
    writeFile(path, "x");
    stuck::stopAt("stat");
    EXPECT_EQ(showProperties(path, &owner), PropertiesAskedDesktop);
    QTRY_COMPARE(windows().size(), 1);
    stuck::answer();
    EXPECT_EQ(field(windows().first(), "name"), QStringLiteral("fern.txt"));
    EXPECT_EQ(field(windows().first(), "size"), QStringLiteral("Datenträger nicht bereit"));
}

TEST_F(PropertiesOnABusTest, WithoutAFileManagerOurOwnWindowFollows) {
    const QString path = scratchFile(QStringLiteral("zwei.txt"));
    writeFile(path, "22");
    EXPECT_EQ(showProperties(path, &owner), PropertiesAskedDesktop);
    QTRY_COMPARE(windows().size(), 1);
    EXPECT_EQ(field(windows().first(), "name"), QStringLiteral("zwei.txt"));
    EXPECT_EQ(field(windows().first(), "size"), QStringLiteral("2 Bytes"));
}

}  // namespace

#include "PropertiesSheetTest.moc"
