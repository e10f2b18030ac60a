// Node-only steps: telling whether a step list needs a Worker Node, and the
// local refusal of the node-only missing-value inference.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

void add_node_handle_missing_infer(mvl::ClassBuilder& cb);
// has_node_only_step, analyze_node_sync_steps
void add_node_step_analysis(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
