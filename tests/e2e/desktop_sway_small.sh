#!/usr/bin/env bash
# The real game on sway, headless with a 1024 x 768 output and its bar at the
# top, through XWayland. sway gives X clients no work area and no frame
# window: the game asks sway itself, over its socket, for the workspace
# below the bar and, once mapped, for the frame it draws. The window and its
# title bar, as sway lays them out, must lie wholly in the workspace, below
# the bar, and clicks land on the points drawn under them; and so again
# once the output is changed to 800 x 600 under the running game. In toy
# play on a workspace switched away, which leaves the X window mapped, the
# game swaps nothing and idles (swaps counted by a preloaded counter, CPU
# time read from /proc); back on it, frames come again.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" desktop_sway_small
trap stop_sway EXIT

output_width=1024
output_height=768
count_swaps "$3"
hidden_seconds=10
most_hidden_cpu_percent=5  # of one core, over hidden_seconds

# sway_layout: "workspace's x y width height, title bar's x y width height"
# of the game's window, in screen pixels, from sway's own tree: the title
# bar (deco_rect) counts from its workspace's corner.
sway_layout() {
    swaymsg -t get_tree -r | python3 -c '
import json, sys
window = int(sys.argv[1])
def find(node, workspace):
    if node.get("type") == "workspace":
        workspace = node
    if node.get("window") == window:
        return node, workspace
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found = find(child, workspace)
        if found:
            return found
found = find(json.load(sys.stdin), None)
if not found:
    sys.exit("sway lists no window %d" % window)
node, workspace = found
area, title = workspace["rect"], node["deco_rect"]
print(area["x"], area["y"], area["width"], area["height"],
      area["x"] + title["x"], area["y"] + title["y"], title["width"], title["height"])
' "$game_window"
}

# whole_in_workspace: whether the window and its title bar lie wholly in the
# workspace below sway's bar on the output of output_height rows; says where
# each is.
whole_in_workspace() {
    read -r area_x area_y area_width area_height title_x title_y title_width title_height <<<"$(sway_layout)"
    read -r left top width height <<<"$(window_on_screen)"
    echo "workspace ${area_width}x$area_height at $area_x,$area_y; title bar ${title_width}x$title_height" \
        "at $title_x,$title_y; window ${width}x$height at $left,$top"
    [ "$area_y" -gt 0 ] && [ $((area_y + area_height)) -le $output_height ] &&
        [ "$title_height" -gt 0 ] && [ "$title_x" -ge "$area_x" ] && [ "$title_y" -ge "$area_y" ] &&
        [ $((title_x + title_width)) -le $((area_x + area_width)) ] &&
        [ "$left" -ge "$title_x" ] && [ "$top" -ge $((title_y + title_height)) ] &&
        [ $((left + width)) -le $((area_x + area_width)) ] &&
        [ $((top + height)) -le $((area_y + area_height)) ]
}

start_sway sway-small $output_width $output_height
LD_PRELOAD="$swap_counter" start_game "$game" "$artifacts"
layout=$(whole_in_workspace) || fail "not whole in the workspace below the bar: $layout"
echo "$layout"
play_in_given_window sway-small "$toy_button" images/toyinstructions.png

# The output changed under the running game: the window soon lies whole in
# the smaller workspace, and clicks land.
output_width=800
output_height=600
swaymsg output HEADLESS-1 mode ${output_width}x$output_height >/dev/null
deadline=$((SECONDS + picture_wait_seconds))
until layout=$(whole_in_workspace); do
    [ "$SECONDS" -lt "$deadline" ] || fail "at 800 x 600, not whole in the workspace below the bar: $layout"
    sleep 0.1
done
echo "at 800 x 600: $layout"
forms_under_pointer "sway at 800 x 600" 700 250

# Its workspace switched away, nothing shows the window. sway says so only
# over its socket, which the game asks every tenth of a second.
swaymsg workspace 2 >/dev/null
expect_idle "workspace switched away" "$hidden_seconds" 0 "$most_hidden_cpu_percent"
swaymsg workspace 1 >/dev/null
wait_for_a_swap "back on the workspace"
forms_under_pointer "back on the workspace" 300 550
quit_cleanly
echo "desktop_sway_small: whole in the workspace below sway's bar with its title bar, plays, at 1024 x 768 and at 800 x 600; idle on a workspace switched away"
