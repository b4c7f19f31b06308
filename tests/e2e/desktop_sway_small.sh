#!/usr/bin/env bash
# The real game on sway, headless with a 1024 x 768 output and its bar at the
# top, through XWayland. sway gives X clients no work area and no frame
# window: the game asks sway itself, over its socket, for the workspace
# below the bar and, once mapped, for the frame it draws. The window and its
# title bar, as sway lays them out, must lie wholly in the workspace, below
# the bar, and clicks land on the points drawn under them.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" desktop_sway_small
trap stop_sway EXIT

output_width=1024
output_height=768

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

start_sway sway-small $output_width $output_height
start_game "$game" "$artifacts"
read -r area_x area_y area_width area_height title_x title_y title_width title_height <<<"$(sway_layout)"
read -r left top width height <<<"$(window_on_screen)"
echo "workspace ${area_width}x$area_height at $area_x,$area_y; title bar ${title_width}x$title_height" \
    "at $title_x,$title_y; window ${width}x$height at $left,$top"
[ "$area_y" -gt 0 ] && [ $((area_y + area_height)) -le $output_height ] ||
    fail "sway's bar is not above the workspace: ${area_width}x$area_height at $area_x,$area_y"
[ "$title_height" -gt 0 ] && [ "$title_x" -ge "$area_x" ] && [ "$title_y" -ge "$area_y" ] &&
    [ $((title_x + title_width)) -le $((area_x + area_width)) ] ||
    fail "the title bar is not wholly in the workspace: ${title_width}x$title_height at $title_x,$title_y"
[ "$left" -ge "$title_x" ] && [ "$top" -ge $((title_y + title_height)) ] &&
    [ $((left + width)) -le $((area_x + area_width)) ] &&
    [ $((top + height)) -le $((area_y + area_height)) ] ||
    fail "the window is not wholly in the workspace below its title bar: ${width}x$height at $left,$top"
play_in_given_window sway-small "$toy_button" images/toyinstructions.png
quit_with_escape
[ "$game_status" -eq 0 ] || fail "Escape ended the game with status $game_status"
echo "desktop_sway_small: ${width}x$height at $left,$top, whole in the workspace below sway's bar" \
    "with its title bar, plays"
