#pragma once

#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDropView.h"
#include "PaintApp/PaintQuickAccessBar.h"
#include "PaintApp/PaintScrollView.h"
#include "PaintApp/PaintStatusBar.h"
#include "PaintApp/RibbonView.h"
#include "PaintApp/RulerView.h"
#include "PaintApp/TextOptionsBar.h"

namespace qv::paintapp {

// The views the window controller is built from.
using WindowCanvasView = CanvasView;
using WindowRibbonView = RibbonView;
using WindowQuickAccessBar = PaintQuickAccessBar;
using WindowStatusBar = PaintStatusBar;
using WindowTextOptionsBar = TextOptionsBar;
using WindowRulerView = RulerView;
using WindowScrollView = PaintScrollView;
using WindowDropView = PaintDropView;

}  // namespace qv::paintapp
