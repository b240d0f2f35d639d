#include "platform/window/EventPump.h"

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServer>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>

namespace events = platform::events;

namespace {

// Stands in for the accessibility bridge: answers every call and notes it.
class Bridge : public QDBusVirtualObject {
public:
    QStringList seen;

    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& call, const QDBusConnection& connection) override {
        seen << call.member();
        connection.send(call.createReply(QStringLiteral("ja")));
        return true;
    }
};

constexpr int Limit = 5000;

}  // namespace

// An assistive tool on a bus of its own, in this process: its calls come to
// the window's thread as posted events, as the accessibility bus's do.
class AssistiveCallsTest : public TolvendiTest {
protected:
    void SetUp() override {
        server = std::make_unique<QDBusServer>(QStringLiteral("unix:dir=") + scratch());
        ASSERT_TRUE(server->isConnected()) << server->lastError().message().toStdString();
        QObject::connect(server.get(), &QDBusServer::newConnection, [this](const QDBusConnection& connection) {
            ours = connection;
            ours->registerVirtualObject(QStringLiteral("/org/a11y/atspi/accessible"), &bridge,
                                        QDBusConnection::SubPath);
            ours->registerVirtualObject(QStringLiteral("/Elsewhere"), &elsewhere, QDBusConnection::SubPath);
        });
        tool = QDBusConnection::connectToPeer(server->address(), QStringLiteral("assistive-tool"));
        ASSERT_TRUE(tool->isConnected()) << tool->lastError().message().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([this] { return ours.has_value(); }, Limit));
    }
    void TearDown() override {
        QDBusConnection::disconnectFromPeer(QStringLiteral("assistive-tool"));
        if (ours)
            QDBusConnection::disconnectFromPeer(ours->name());
    }

    QDBusPendingCall call(const QString& path, const QString& face, const QString& member,
                          const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(QString(), path, face, member);
        message.setArguments(arguments);
        return tool->asyncCall(message, Limit);
    }

    std::unique_ptr<QDBusServer> server;
    std::optional<QDBusConnection> tool;
    std::optional<QDBusConnection> ours;
    Bridge bridge;
    Bridge elsewhere;
};

// While a wait's paint step runs, a screen reader still gets its answers,
// but nothing an assistive tool asks a control to do acts, then or after:
// the tool hears that the call failed. Outside a wait every call acts.
TEST_F(AssistiveCallsTest, InAWaitOnlyReadsAreAnswered) {
    const QString control = QStringLiteral("/org/a11y/atspi/accessible/2147483650");
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    struct Case {
        const char* what;
        QString path;
        QString face;
        QString member;
        QVariantList arguments;
        bool answeredInAWait;
    };
    const Case cases[] = {
        {"a press or toggle", control, "org.a11y.atspi.Action", "DoAction", {0}, false},
        {"a text set", control, "org.a11y.atspi.EditableText", "SetTextContents", {"FREMD"}, false},
        {"a text inserted", control, "org.a11y.atspi.EditableText", "InsertText", {0, "FREMD", 5}, false},
        {"the focus", control, "org.a11y.atspi.Component", "GrabFocus", {}, false},
        {"the caret", control, "org.a11y.atspi.Text", "SetCaretOffset", {2}, false},
        {"a list's item chosen", control, "org.a11y.atspi.Selection", "SelectChild", {1}, false},
        {"a value set", control, properties, "Set",
         {"org.a11y.atspi.Value", "CurrentValue", QVariant::fromValue(QDBusVariant(5.0))}, false},
        {"a call without an interface", control, "", "DoAction", {0}, false},
        {"the children", control, "org.a11y.atspi.Accessible", "GetChildren", {}, true},
        {"the state", control, "org.a11y.atspi.Accessible", "GetState", {}, true},
        {"a name", control, properties, "Get", {"org.a11y.atspi.Accessible", "Name"}, true},
        {"all properties", control, properties, "GetAll", {"org.a11y.atspi.Accessible"}, true},
        {"the text", control, "org.a11y.atspi.Text", "GetText", {0, -1}, true},
        {"a selected item", control, "org.a11y.atspi.Selection", "IsChildSelected", {1}, true},
        {"a point", control, "org.a11y.atspi.Component", "Contains", {5, 5, 0}, true},
        {"the description", control, "org.freedesktop.DBus.Introspectable", "Introspect", {}, true},
        {"the registry naming the program", "/org/a11y/atspi/accessible/root", properties, "Set",
         {"org.a11y.atspi.Application", "Id", QVariant::fromValue(QDBusVariant(7))}, true},
        {"another object's call", "/Elsewhere/menu", "org.kde.StatusNotifierItem", "Activate", {0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bridge& object = c.path.startsWith(QLatin1String("/Elsewhere")) ? elsewhere : bridge;

        object.seen.clear();
        QDBusPendingCall outside = call(c.path, c.face, c.member, c.arguments);
        ASSERT_TRUE(QTest::qWaitFor([&] { return outside.isFinished(); }, Limit));
        EXPECT_FALSE(outside.isError()) << outside.error().message().toStdString();
        EXPECT_EQ(object.seen, QStringList{c.member});

        object.seen.clear();
        QDBusPendingCall inside = call(c.path, c.face, c.member, c.arguments);
        QElapsedTimer clock;
        clock.start();
        while (!inside.isFinished() && clock.elapsed() < Limit) {
            events::keepPainted();
            QThread::msleep(1);
        }
        const QStringList seenInTheWait = object.seen;
        ASSERT_TRUE(inside.isFinished()) << "no answer inside the wait";
        if (c.answeredInAWait) {
            EXPECT_FALSE(inside.isError()) << inside.error().message().toStdString();
            EXPECT_EQ(seenInTheWait, QStringList{c.member});
        } else {
            EXPECT_EQ(inside.error().type(), QDBusError::Failed) << inside.error().name().toStdString();
            EXPECT_TRUE(seenInTheWait.isEmpty());
            QTest::qWait(20);
            EXPECT_TRUE(object.seen.isEmpty()) << "acted after the wait";
        }
    }
}
