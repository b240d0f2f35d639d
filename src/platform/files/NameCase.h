#pragma once

#include <QString>

namespace platform {

// The path as the desktop's INI reader finds it, whatever the case of its
// names: where the path as written names nothing, each missing part is
// looked for among its folder's entries without regard to case, the first
// in byte order winning. The path comes back as written where no such entry
// exists. Names keep their bytes (NativePath.h).
QString withFoundCase(const QString& path);

}  // namespace platform
