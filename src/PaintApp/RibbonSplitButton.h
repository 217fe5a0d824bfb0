#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "PaintApp/PaintGlyph.h"

class QMenu;

namespace qv::ui {
class RibbonFlatButton;
}  // namespace qv::ui

namespace qv::paintapp {

using ui::RibbonFlatButton;

/// A ribbon command button, large (image above the title) or small (image before it), with an optional menu
/// arrow: under the main part for large buttons, on its right for small ones. Its on state follows `isSelected`
/// only; a click never leaves it toggled.
class RibbonSplitButton : public QWidget {
    Q_OBJECT

public:
    enum class Size { large, small };
    /// Builds the menu each time it opens.
    using MenuFactory = std::function<std::unique_ptr<QMenu>()>;

    static constexpr int largeHeight = 64;
    static constexpr int largeMainHeightWithMenu = 50;
    static constexpr int smallHeight = 22;
    static constexpr int arrowExtent = 14;

    /// Large buttons take a 24-point glyph, small ones a 16-point glyph. A menu-only button opens its menu from
    /// the main part too.
    RibbonSplitButton(const QString& title, const Glyph& image, Size size, bool hasMenu, bool menuOnly,
                      QWidget* parent = nullptr);

    /// Width of a large button's main part: the title's width rounded up plus 12, at least 56.
    static int largeWidth(const QString& title, const QFont& font);
    /// The 11-point font of the buttons' titles.
    static QFont titleFont();

    RibbonFlatButton* mainButton() const { return m_main; }
    /// Exists for every button; placed only when the button has a menu.
    RibbonFlatButton* arrowButton() const { return m_arrow; }
    Size size() const { return m_size; }
    bool isMenuOnly() const { return m_menuOnly; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    void setMenuFactory(MenuFactory factory);
    /// The menu made anew, 2 points under `anchor`'s bottom left corner; nothing without a factory.
    void popUpMenu(QWidget* anchor);

Q_SIGNALS:
    /// The main part of a button that is not menu-only was clicked.
    void primaryTriggered();
    /// A menu was made and shown.
    void menuShown(QMenu* menu);

private:
    void primaryClicked();

    RibbonFlatButton* m_main = nullptr;
    RibbonFlatButton* m_arrow = nullptr;
    MenuFactory m_makeMenu;
    Size m_size;
    bool m_menuOnly = false;
    bool m_selected = false;
};

}  // namespace qv::paintapp
