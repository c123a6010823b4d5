# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --graphviz=deps.dot build` draws the program's libraries and their edges: the tests,
# benchmarks and outside libraries are left out of the picture.
set(GRAPHVIZ_GRAPH_NAME "Quotelark")
set(GRAPHVIZ_EXTERNAL_LIBS OFF)
set(GRAPHVIZ_GENERATE_PER_TARGET OFF)
set(GRAPHVIZ_GENERATE_DEPENDERS OFF)
set(GRAPHVIZ_IGNORE_TARGETS
    "_tests?$" "_bench$" "^quotelark-e2e" "^quotelark_e2e" "window-gallery" "^quotelark_fakes$"
    "^quotelark_test_support$" "^quotelark_widget_test_main$" "^quotelark_fake_sources$"
    "^layer_probe")
