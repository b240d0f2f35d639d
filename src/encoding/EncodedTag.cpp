#include "encoding/EncodedTag.h"

namespace encoding {

QByteArray encodedTagBytes() {
    QByteArray bytes = EncodedTagText.toLatin1();
    for (char& b : bytes)
        b = static_cast<char>(static_cast<unsigned char>(b) ^ TagKey);
    return bytes;
}

}  // namespace encoding
