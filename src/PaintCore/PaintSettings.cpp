#include "PaintCore/PaintSettings.h"

#include <algorithm>

#include "QuorvelleCore/Foundation/LenientDecoding.h"

namespace qv::paint {

namespace {

template <class E>
E lenientEnum(const QJsonObject& o, QStringView key, E fallback)
{
    if (const auto raw = lenient<QString>(o, key))
        return enumFromString<E>(*raw).value_or(fallback);
    return fallback;
}

template <class T>
void takeIfChanged(T& result, const T& window, const T& base)
{
    if (window != base)
        result = window;
}

}  // namespace

PaintSettings PaintSettings::validated(ImageEncoders encoders) const
{
    PaintSettings s = *this;
    s.newWidth = std::clamp(s.newWidth, dimensionMin, dimensionMax);
    s.newHeight = std::clamp(s.newHeight, dimensionMin, dimensionMax);
    if (!encoders.canWrite(s.defaultFormat))
        s.defaultFormat = ImageFormat::png;
    s.undoLevels = std::clamp(s.undoLevels, undoLevelsMin, undoLevelsMax);
    if (const auto step = s.gridSpacing.fixedStep())
        s.gridSpacing = GridSpacing::step(*step);
    if (s.activeRibbonTab == RibbonTab::file)
        s.activeRibbonTab = RibbonTab::home;
    return s;
}

PaintSettings PaintSettings::validated() const
{
    return validated(ImageEncoders{}.canWrite(defaultFormat) ? ImageEncoders{} : ImageEncoders::system());
}

PaintSettings PaintSettings::mergingViewFields(const PaintSettings& window, const PaintSettings& base) const
{
    PaintSettings r = *this;
    takeIfChanged(r.showsRulers, window.showsRulers, base.showsRulers);
    takeIfChanged(r.rulerUnit, window.rulerUnit, base.rulerUnit);
    takeIfChanged(r.showsGridLines, window.showsGridLines, base.showsGridLines);
    takeIfChanged(r.snapsToGrid, window.snapsToGrid, base.snapsToGrid);
    takeIfChanged(r.gridSpacing, window.gridSpacing, base.gridSpacing);
    takeIfChanged(r.showsStatusBar, window.showsStatusBar, base.showsStatusBar);
    takeIfChanged(r.ribbonCollapsed, window.ribbonCollapsed, base.ribbonCollapsed);
    takeIfChanged(r.activeRibbonTab, window.activeRibbonTab, base.activeRibbonTab);
    return r;
}

PaintSettings PaintSettings::replacingViewFields(const PaintSettings& other) const
{
    PaintSettings r = *this;
    r.showsRulers = other.showsRulers;
    r.rulerUnit = other.rulerUnit;
    r.showsGridLines = other.showsGridLines;
    r.snapsToGrid = other.snapsToGrid;
    r.gridSpacing = other.gridSpacing;
    r.showsStatusBar = other.showsStatusBar;
    r.ribbonCollapsed = other.ribbonCollapsed;
    r.activeRibbonTab = other.activeRibbonTab;
    return r;
}

QJsonObject PaintSettings::toJson() const
{
    return QJsonObject{
        {QStringLiteral("newWidth"), QJsonValue(newWidth)},
        {QStringLiteral("newHeight"), QJsonValue(newHeight)},
        {QStringLiteral("defaultFormat"), rawString(defaultFormat)},
        {QStringLiteral("undoLevels"), QJsonValue(undoLevels)},
        {QStringLiteral("persistsCustomColors"), persistsCustomColors},
        {QStringLiteral("shapeCorners"), rawString(shapeCorners)},
        {QStringLiteral("antialiasing"), rawString(antialiasing)},
        {QStringLiteral("showsRulers"), showsRulers},
        {QStringLiteral("rulerUnit"), rawString(rulerUnit)},
        {QStringLiteral("showsGridLines"), showsGridLines},
        {QStringLiteral("snapsToGrid"), snapsToGrid},
        {QStringLiteral("gridSpacing"), gridSpacing.toJson()},
        {QStringLiteral("showsStatusBar"), showsStatusBar},
        {QStringLiteral("ribbonCollapsed"), ribbonCollapsed},
        {QStringLiteral("activeRibbonTab"), rawString(activeRibbonTab)},
    };
}

json::Decoded<PaintSettings> PaintSettings::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    PaintSettings s;
    s.newWidth = lenient<qint64>(o, u"newWidth").value_or(s.newWidth);
    s.newHeight = lenient<qint64>(o, u"newHeight").value_or(s.newHeight);
    s.defaultFormat = lenientEnum(o, u"defaultFormat", s.defaultFormat);
    s.undoLevels = lenient<qint64>(o, u"undoLevels").value_or(s.undoLevels);
    s.persistsCustomColors = lenient<bool>(o, u"persistsCustomColors").value_or(s.persistsCustomColors);
    s.shapeCorners = lenientEnum(o, u"shapeCorners", s.shapeCorners);
    s.antialiasing = lenientEnum(o, u"antialiasing", s.antialiasing);
    s.showsRulers = lenient<bool>(o, u"showsRulers").value_or(s.showsRulers);
    s.rulerUnit = lenientEnum(o, u"rulerUnit", s.rulerUnit);
    // "showsPixelGrid" is the old name of "showsGridLines"; the new key wins when both are there.
    s.showsGridLines = lenient<bool>(o, u"showsGridLines")
                           .or_else([&] { return lenient<bool>(o, u"showsPixelGrid"); })
                           .value_or(s.showsGridLines);
    s.snapsToGrid = lenient<bool>(o, u"snapsToGrid").value_or(s.snapsToGrid);
    s.gridSpacing = lenient<GridSpacing>(o, u"gridSpacing").value_or(s.gridSpacing);
    s.showsStatusBar = lenient<bool>(o, u"showsStatusBar").value_or(s.showsStatusBar);
    s.ribbonCollapsed = lenient<bool>(o, u"ribbonCollapsed").value_or(s.ribbonCollapsed);
    s.activeRibbonTab = lenientEnum(o, u"activeRibbonTab", s.activeRibbonTab);
    return s;
}

}  // namespace qv::paint
