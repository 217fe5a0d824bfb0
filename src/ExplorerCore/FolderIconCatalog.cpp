#include "ExplorerCore/FolderIconCatalog.h"

namespace qv::explorer {

const QList<FolderIconChoice>& FolderIconCatalog::choices()
{
    using Tint = FolderIconChoice::Tint;
    static const QList<FolderIconChoice> list{
        {u"doc.text.fill"_qs, Tint::blue},
        {u"photo.fill"_qs, Tint::green},
        {u"music.note"_qs, Tint::pink},
        {u"film.fill"_qs, Tint::purple},
        {u"arrow.down.circle.fill"_qs, Tint::teal},
        {u"star.fill"_qs, Tint::yellow},
        {u"heart.fill"_qs, Tint::red},
        {u"briefcase.fill"_qs, Tint::brown},
        {u"book.fill"_qs, Tint::orange},
        {u"gamecontroller.fill"_qs, Tint::purple},
        {u"wrench.and.screwdriver.fill"_qs, Tint::gray},
        {u"lock.fill"_qs, Tint::gray},
        {u"archivebox.fill"_qs, Tint::brown},
        {u"graduationcap.fill"_qs, Tint::blue},
    };
    return list;
}

}  // namespace qv::explorer
