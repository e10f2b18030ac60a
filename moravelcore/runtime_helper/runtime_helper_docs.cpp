// The docstrings of the container engine helper: what help() and an editor's
// hover show, and what the stubs carry.
#include "runtime_helper_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::runtime_helper {

// Must run after RuntimeHelper has been set on the module, because the class is fetched from there
// by name. Module setup therefore calls it last.
void add_runtime_helper_docs(py::module_& m) {
  // Each entry pairs a method name with its text, and the empty name stands for the class itself.
  // The names repeat those given to ClassBuilder::method as plain strings, so the compiler will
  // not notice when a method is renamed on one side only. Methods with a leading underscore have
  // no entry here. Neighbouring string pieces are joined with nothing between them: each piece
  // must carry its own space or \n at the seam, or two words run together in the shown text.
  document(m.attr("RuntimeHelper"),
           {{"",
             "The Worker Node container on this machine, through the container engine ([container] "
             "engine of\n"
             "base.conf, \"docker\" by default), each command within its time limit.\n"
             "Example:\n"
             "    rh = RuntimeHelper()\n"
             "    rh.moravel_container_exists()  # False\n"
             "    node, r = rh.run_mvl_container_image(\"23.4.3\")\n"
             "    r.success, node.state, node.dns_address  # (True, NodeState.STARTING, 'localhost')\n"
             "    rh.get_running_mvl_container_image_full_name()  # 'ghcr.io/moravelai/moravel:23.4.3'"},
            {"list_mvl_container_image_versions",
             "The tags of the Worker Node images the engine holds, in its order, or None when it cannot "
             "say.\n"
             "Example:\n"
             "    RuntimeHelper().list_mvl_container_image_versions()  # ['23.5.0']"},
            {"run_mvl_container_image",
             "Runs the Worker Node image of version (pulling it when needed). Returns (the new node, "
             "state\n"
             "STARTING, or None, OPResult).\n"
             "Example:\n"
             "    rh = RuntimeHelper()\n"
             "    node, r = rh.run_mvl_container_image(\"23.5.0\")\n"
             "    r.success, node.state, node.instance_id  # (True, NodeState.STARTING, 'localhost')\n"
             "    node, r = rh.run_mvl_container_image(\"23.5.0\")\n"
             "    node, r.success  # (None, False)"},
            {"get_existing_node",
             "The container's node (RUNNING or STOPPED), or None when there is none.\n"
             "Example:\n"
             "    rh = RuntimeHelper()\n"
             "    rh.get_existing_node()  # None\n"
             "    rh.run_mvl_container_image(\"23.4.3\")[1].success  # True\n"
             "    rh.get_existing_node().state  # NodeState.RUNNING"},
            {"moravel_container_exists",
             "True when the Worker Node container exists, running or not.\n"
             "Example:\n"
             "    rh = RuntimeHelper()\n"
             "    rh.moravel_container_exists()  # False\n"
             "    rh.run_mvl_container_image(\"latest\")[1].success  # True\n"
             "    rh.moravel_container_exists()  # True"},
            {"container_is_running",
             "True when the container engine answers its list command (ps), whatever it lists: it does "
             "not\n"
             "look for the Worker Node container, so an engine without containers gives True. False when "
             "the\n"
             "engine cannot be run or does not answer.\n"
             "Example:\n"
             "    rh = RuntimeHelper()\n"
             "    rh.container_is_running(), rh.moravel_container_exists()  # (True, False)"},
            {"get_running_mvl_container_image_full_name",
             "The image of the first running container, or None.\n"
             "Example:\n"
             "    rh = RuntimeHelper()\n"
             "    rh.get_running_mvl_container_image_full_name()  # None\n"
             "    rh.run_mvl_container_image(\"23.5.0\")[1].success  # True\n"
             "    rh.get_running_mvl_container_image_full_name()  # 'ghcr.io/moravelai/moravel:23.5.0'"},
            {"get_not_running_mvl_container_image_full_name",
             "The image of the first container in any state, or None.\n"
             "Example:\n"
             "    rh = RuntimeHelper()\n"
             "    rh.get_not_running_mvl_container_image_full_name()  # None\n"
             "    rh.run_mvl_container_image(\"23.5.0\")[1].success  # True\n"
             "    rh.get_not_running_mvl_container_image_full_name()  # 'ghcr.io/moravelai/moravel:23.5.0'"},
            {"start_moravel_container",
             "Starts the container (restarts it when reboot) in the background. Returns None; raises "
             "when the\n"
             "engine cannot be run.\n"
             "Example:\n"
             "    import time\n"
             "    rh = RuntimeHelper()\n"
             "    rh.run_mvl_container_image(\"23.5.0\")[1].success  # True\n"
             "    rh.stop_moravel_container()\n"
             "    while rh.get_running_mvl_container_image_full_name(): time.sleep(0.05)\n"
             "    rh.start_moravel_container()  # returns at once: the engine starts it in the background\n"
             "    while not rh.get_running_mvl_container_image_full_name(): time.sleep(0.05)\n"
             "    rh.get_existing_node().state  # NodeState.RUNNING"},
            {"stop_moravel_container", "Stops the container in the background. Returns None.\n"
                                       "Example:\n"
                                       "    import time\n"
                                       "    rh = RuntimeHelper()\n"
                                       "    rh.run_mvl_container_image(\"23.5.0\")[1].success  # True\n"
                                       "    rh.stop_moravel_container()  # returns at once: the engine "
                                       "stops it in the background\n"
                                       "    while rh.get_running_mvl_container_image_full_name(): "
                                       "time.sleep(0.05)\n"
                                       "    rh.get_existing_node().state, rh.moravel_container_exists()  # "
                                       "(NodeState.STOPPED, True)"},
            {"delete_moravel_container", "Removes the container. Returns None.\n"
                                         "Example:\n"
                                         "    rh = RuntimeHelper()\n"
                                         "    rh.run_mvl_container_image(\"23.5.0\")[1].success  # True\n"
                                         "    rh.delete_moravel_container()\n"
                                         "    rh.moravel_container_exists(), rh.get_existing_node()  # "
                                         "(False, None)"},
            {"get_all_images_tags",
             "The published Worker Node images' tags, a list per image, from the registry; empty when it "
             "cannot\n"
             "be reached. Never raises.\n"
             "Example:\n"
             "    RuntimeHelper().get_all_images_tags()  # [['23.5.0', 'latest'], ['23.4.3']]"},
            {"get_image_tags",
             "(the newest published version for app_version's major.minor, or \"latest\"; the version "
             "tagged\n"
             "latest when it is newer, or None). Never raises.\n"
             "Example:\n"
             "    rh = RuntimeHelper()\n"
             "    rh.get_image_tags(\"23.4.2\")  # ('23.4.3', '23.5.0')\n"
             "    rh.get_image_tags(\"23.6.1\")  # ('latest', None)"},
            {"pull_image",
             "Runs pull_command to pull the image. Returns None; raises after logging a failure.\n"
             "Example:\n"
             "    rh = RuntimeHelper()\n"
             "    rh.pull_image(\"echo pulling ghcr.io/moravelai/moravel:23.5.0\")  # a terminal window "
             "runs the command; None at once"}});
}

}  // namespace mvl::runtime_helper
