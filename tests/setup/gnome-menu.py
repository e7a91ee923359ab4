# Lists every entry of an applications menu as GNOME's menu library reads it, one per line:
# "folder/folder/name<TAB>command line". Usage: gnome-menu.py MENU-FILE
import sys

import gi

gi.require_version("GMenu", "3.0")
from gi.repository import GMenu  # noqa: E402


def walk(directory, path, lines):
    it = directory.iter()
    while True:
        kind = it.next()
        if kind == GMenu.TreeItemType.INVALID:
            return
        if kind == GMenu.TreeItemType.DIRECTORY:
            sub = it.get_directory()
            walk(sub, path + sub.get_name() + "/", lines)
        elif kind == GMenu.TreeItemType.ENTRY:
            info = it.get_entry().get_app_info()
            lines.append(path + info.get_name() + "\t" + (info.get_commandline() or ""))


tree = GMenu.Tree.new_for_path(sys.argv[1], GMenu.TreeFlags.NONE)
tree.load_sync()
lines = []
walk(tree.get_root_directory(), "", lines)
print("\n".join(sorted(lines)))
