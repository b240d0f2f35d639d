#pragma once

#include "platform/desktop/SystemSource.h"

#include <map>

// A machine with known answers, so reports and bars can be checked to the letter.
class FakeSystem : public platform::SystemSource {
public:
    platform::MemoryStatus status{75, 16ULL << 30, 4ULL << 30, 2ULL << 30, 2ULL << 30};
    int processors = 8;
    bool mouse = true;
    QStringList roots = {QStringLiteral("/"), QStringLiteral("/data"), QStringLiteral("/media/cd"),
                         QStringLiteral("/net")};
    std::map<QString, platform::DriveKind> kinds = {{QStringLiteral("/"), platform::DriveKind::Fixed},
                                                    {QStringLiteral("/data"), platform::DriveKind::Fixed},
                                                    {QStringLiteral("/media/cd"), platform::DriveKind::CdRom},
                                                    {QStringLiteral("/net"), platform::DriveKind::Remote}};
    std::map<QString, platform::DriveSpace> spaces = {
        {QStringLiteral("/"), {true, 100'000'000'000, 60'000'000'000}},
        {QStringLiteral("/data"), {true, 4'000'000'000'000, 1'000'000'000'000}},
    };

    platform::MemoryStatus memory() const override { return status; }
    QString processorName() const override { return QStringLiteral("Testprozessor 3000"); }
    int processorCount() const override { return processors; }
    platform::OsVersion version() const override {
        return {true, 6, 1, QStringLiteral("Debian GNU/Linux 12 (bookworm)")};
    }
    QStringList driveRoots() const override { return roots; }
    platform::DriveKind driveKind(const QString& root) const override {
        const auto it = kinds.find(root);
        return it == kinds.end() ? platform::DriveKind::Unknown : it->second;
    }
    platform::DriveSpace driveSpace(const QString& root) const override {
        const auto it = spaces.find(root);
        return it == spaces.end() ? platform::DriveSpace{} : it->second;
    }
    std::optional<QString> volumeLabel(const QString& root) const override {
        return root == u"/data" ? QStringLiteral("Daten") : QString();
    }
    std::optional<quint32> serialNumber(const QString& root) const override {
        if (root == u"/")
            return 0x0ABC1234u;
        return std::nullopt;
    }
    QString homeFolder() const override { return QStringLiteral("/home/anna"); }
    QString systemFolder() const override { return QStringLiteral("/usr/lib"); }
    QString tempFolder() const override { return QStringLiteral("/tmp"); }
    QString hostName() const override { return QStringLiteral("werkbank"); }
    QString userName() const override { return QStringLiteral("anna"); }
    int keyboardType() const override { return 4; }
    int functionKeys() const override { return 12; }
    bool mousePresent() const override { return mouse; }
    QSize screenPixels() const override { return {1920, 1080}; }
    int colourDepth() const override { return 24; }
};
