#include "HandsetProvider/FuseNames.h"

#include <QHash>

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
    QHash<QString, int> seen;
    std::vector<QString> shown;
    shown.reserve(items.size());
    for (const Named& item : items) {
        shown.push_back(visible(item.name.isEmpty() ? QStringLiteral("-") : item.name));
        ++seen[shown.back()];
    }
    std::vector<QByteArray> names;
    names.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const QString& name = shown[i];
        const QByteArray bytes = FileNameCodec::encode(name);
        const bool plain = !isDotName(name) && bytes.size() <= kMaxNameBytes && seen.value(name) == 1;
        names.push_back(plain ? bytes : withIdentifier(name, items[i].identifier));
    }
    return names;
}

}  // namespace qv::handsetprovider
