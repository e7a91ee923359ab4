#pragma once

#include <QPixmap>

// The picture at the left of every setup dialog, 117 x 290 pixels: the product's chart on a blue ground.
QPixmap SetupSidePicture();
