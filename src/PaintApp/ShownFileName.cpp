#include "PaintApp/ShownFileName.h"

#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/ControlPictures.h"

namespace qv::paintapp::ShownFileName {

QString text(const QString& fileName)
{
    return ControlPictures::onOneLine(FileNameCodec::displayed(fileName));
}

QString title(const QString& fileName)
{
    // Qt shows "[*][*]" as a plain "[*]".
    return text(fileName).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString menuItem(const QString& fileName)
{
    return text(fileName).replace(u'&', QStringLiteral("&&"));
}

}  // namespace qv::paintapp::ShownFileName
