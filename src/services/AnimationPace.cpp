#include "services/Funktionen.h"

#include "platform/system/Failure.h"
#include "platform/text/NumberText.h"
#include "services/SettingsCatalogue.h"

#include <algorithm>

double AnimationDelay = 0.0;
QString AniWaitSetting;
short MinStartOption = 0;
short FullScreenOption = 0;

void SetAnimationDelay(const QString& level) {
    if (level == u"1")
        AnimationDelay = 0.006;
    else if (level == u"2")
        AnimationDelay = 0.005;
    else if (level == u"3")
        AnimationDelay = 0.003;
    else if (level == u"4")
        AnimationDelay = 0.0025;
    else if (level == u"5")
        AnimationDelay = 0.002;
    else
        AnimationDelay = 0.003;
}

void SetAnimationDelay(int level) { SetAnimationDelay(QString::number(level)); }

namespace {
double clampedStep(const QString& text, double low, double high, double fallback) {
    bool ok = false;
    const double v = platform::numbers::leadingNumber(text, &ok);
    if (!ok)
        return fallback;
    return std::clamp(v, low, high);
}
}  // namespace

bool GeneralAniSettingOn() {
    return platform::testHolds(
        [] { return SettingNumber(settings::GeneralAni) == 1; });
}

double ButAniStep(const QString& text) { return clampedStep(text, 5, 50, 10); }
double TextAniStep(const QString& text) { return clampedStep(text, 10, 200, 100); }
