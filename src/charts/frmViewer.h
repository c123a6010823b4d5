// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLabel>
#include <QWidget>

#include "common/SharedState.h"
#include "platform/DesktopTraits.h"
#include "platform/FileSystem.h"

namespace quotelark {

// Loads a chart file into a picture; an empty picture when the file is missing or holds no
// picture that can be read.
QPixmap LoadChartPicture(FileSystem& files, const std::string& path);

// The full-size chart viewer: the chart file of the current share, stretched, under the title
// "Quotelark <chart title>". It reads the file once, when it is made; it takes no input, and the
// pointer passes through it to whatever lies below. Assistive tools know it by `name`, which
// says which share it shows ("LARK chart").
class frmViewer : public QWidget {
    Q_OBJECT
  public:
    frmViewer(SharedState& state, FileSystem& files, const WindowTraits& windows = {},
              const std::string& name = "Share chart", QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
};

}  // namespace quotelark
