#pragma once

#include <random>

#include <QByteArray>

namespace qv::test {

/// One to four random edits of a framed message: a flipped bit, a replaced, inserted or removed byte, a cut, or a byte
/// of the length prefix itself, so that lengths over the cap and short ones come up often.
inline QByteArray mutatedFrame(QByteArray bytes, std::mt19937& random)
{
    std::uniform_int_distribution<int> kind(0, 5);
    const int edits = 1 + int(random() % 4);
    for (int i = 0; i < edits && !bytes.isEmpty(); ++i) {
        const qsizetype at = qsizetype(random() % quint32(bytes.size()));
        switch (kind(random)) {
        case 0:
            bytes[at] = char(bytes[at] ^ char(1u << (random() % 8)));
            break;
        case 1:
            bytes[at] = char(random());
            break;
        case 2:
            bytes.insert(at, char(random()));
            break;
        case 3:
            bytes.remove(at, 1 + qsizetype(random() % 4));
            break;
        case 4:
            bytes.truncate(at);
            break;
        case 5:
            bytes[qsizetype(random() % 4) % bytes.size()] = char(random());
            break;
        }
    }
    return bytes;
}

}  // namespace qv::test
