#include "HandsetProvider/FuseNames.h"

#include <cerrno>

#include <QHash>

#include "PhonesCore/ItemIdentityTable.h"
#include "PhonesCore/NameRules.h"
#include "PhonesCore/PTPCodec.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/CharacterBoundaries.h"

namespace qv::handsetprovider {

namespace {

QString visible(const QString& name)
{
    QString shown = name;
    shown.replace(u'/', QChar(0x2215));
    shown.replace(QChar(0), QChar(0x2400));
    return shown;
}

bool isDotName(const QString& name)
{
    return name == u"." || name == u"..";
}

// Whether `a` was given before `b`: "oN" by number, before any other identifier, which go by their text.
bool givenBefore(const QString& a, const QString& b)
{
    const auto na = phonescore::ItemIdentityTable::numberOf(a);
    const auto nb = phonescore::ItemIdentityTable::numberOf(b);
    if (na && nb)
        return *na < *nb;
    if (na || nb)
        return na.has_value();
    return a < b;
}

}  // namespace

QByteArray FuseNames::withIdentifier(const QString& name, const QString& identifier)
{
    qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1 || isDotName(name))
        dot = name.size();
    QString extension = name.mid(dot);
    const QByteArray suffix = FileNameCodec::encode(QStringLiteral(" (%1)").arg(identifier));
    // A very long extension is part of the name to cut rather than kept whole.
    if (FileNameCodec::encode(extension).size() + suffix.size() > kMaxNameBytes / 2) {
        dot = name.size();
        extension.clear();
    }
    const QByteArray tail = suffix + FileNameCodec::encode(extension);
    QString stem = name.left(dot);
    const CharacterBoundaries boundaries(stem);
    qsizetype end = stem.size();
    while (end > 0 && FileNameCodec::encode(QStringView(stem).left(end)).size() + tail.size() > kMaxNameBytes)
        end = boundaries.preceding(end);
    return FileNameCodec::encode(QStringView(stem).left(end)) + tail;
}

std::vector<QByteArray> FuseNames::entries(const std::vector<Named>& items)
{
    std::vector<QByteArray> names;
    names.reserve(items.size());
    // The item that keeps each plain name: names are bytes in the mount, so only equal bytes collide.
    QHash<QByteArray, size_t> keeper;
    for (size_t i = 0; i < items.size(); ++i) {
        const QString name = visible(items[i].name.isEmpty() ? QStringLiteral("-") : items[i].name);
        QByteArray bytes = FileNameCodec::encode(name);
        if (isDotName(name) || bytes.size() > kMaxNameBytes) {
            names.push_back(withIdentifier(name, items[i].identifier));
            continue;
        }
        const auto it = keeper.find(bytes);
        if (it == keeper.end()) {
            keeper.insert(bytes, i);
        } else if (givenBefore(items[i].identifier, items[*it].identifier)) {
            names[*it] = withIdentifier(FileNameCodec::decode(names[*it]), items[*it].identifier);
            *it = i;
        } else {
            bytes = withIdentifier(name, items[i].identifier);
        }
        names.push_back(std::move(bytes));
    }
    return names;
}

int FuseNames::refusal(const QByteArray& name)
{
    if (name.size() > kMaxNameBytes)
        return ENAMETOOLONG;
    const QString text = FileNameCodec::decode(name);
    // Bytes that are not UTF-8 decode to lone surrogates, which no phone stores: the rules refuse them with the rest.
    if (!phonescore::NameRules::isAcceptable(text))
        return EINVAL;
    if (text.size() > phonescore::PTPCodec::maxStringUnits)
        return ENAMETOOLONG;
    return 0;
}

}  // namespace qv::handsetprovider
