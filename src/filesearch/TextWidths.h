#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <array>

namespace filesearch {

// Widths of texts in one font, summed from the widths of their characters,
// each measured once. Shaping every path of a long list anew would cost more
// than the search that found them; a path's width needs no kerning.
class TextWidths {
public:
    explicit TextWidths(const QFont& font) : font_(font), metrics_(font) {}

    const QFont& font() const { return font_; }
    // A path's folder is measured once while the paths that follow share
    // it: a found list holds a folder's files one after another.
    double width(const QString& text);
    // The width of `folder` + `name`, for a folder that ends in "/" and a
    // name without one, measured without joining them.
    double width(const QString& folder, const QString& name);

private:
    double sum(QStringView text);
    QString folder_;
    double folderWidth_ = 0;
    QFont font_;
    QFontMetricsF metrics_;
    QHash<char32_t, double> advances_;
    // The characters of most paths, looked up without hashing; below zero
    // while not yet measured.
    static constexpr char32_t Direct = 0x800;
    std::array<double, Direct> direct_ = filled();
    static std::array<double, Direct> filled() {
        std::array<double, Direct> a;
        a.fill(-1);
        return a;
    }
};

}  // namespace filesearch
