#pragma once

#include <QString>
#include <QStringView>

namespace qv::test {

/// A path inside the build folder the running test program belongs to (the nearest folder above the program that
/// holds `QvSourceDir.txt`); an empty `relative` names the folder itself. Found at run time, so that no object of a
/// test holds the folder it was built in and a checkout elsewhere takes the same objects from the compiler cache.
QString buildPath(QStringView relative);

/// A path inside the source tree that build folder was configured from.
QString sourcePath(QStringView relative);

}  // namespace qv::test
