#include "services/Funktionen.h"

#include "platform/window/PropertiesSheet.h"

int ShowFileProperties(const QString& path, QWidget* owner) {
    return platform::showProperties(path, owner);
}
