#pragma once

#include <QByteArray>
#include <QString>

// The tag that opens every password-encoded document, and the fixed keys of
// the format. They are part of every encoded file written so far: changing
// one makes those files undecodable.
namespace encoding {

inline const QString EncodedTagText = QStringLiteral("Encoded with Tolvendi by QV");

// Chosen so that no character of the tag becomes 0, 10 or 13: every tag
// character is ASCII, and 0xA5 moves each of them above 0x7F.
inline constexpr short TagKey = 0xA5;

inline constexpr int EncodedTagLength = 27;

// The key of the password's length field and of the password field: twelve
// ASCII letters and five digits each.
inline constexpr char LengthFieldKey[] = "TolvLenFeldQ40713";
inline constexpr char PasswordFieldKey[] = "DorviPassWrt81526";

// The tag as the code-page bytes a file holds at its start.
QByteArray encodedTagBytes();

}  // namespace encoding
