# Nautilus extension (loaded by nautilus-python): a right-click entry that
# lists the selected local files and folders in Rivuva's erase list. Nothing
# is erased before the window's Erase Now is confirmed.
import subprocess

from gi.repository import GObject, Nautilus


class RivuvaMenu(GObject.GObject, Nautilus.MenuProvider):
    def _erase(self, _item, files):
        paths = [f.get_location().get_path() for f in files]
        paths = [p for p in paths if p]
        if paths:
            subprocess.Popen(["rivuva", "--"] + paths, start_new_session=True)

    # Nautilus 43 and later pass the files only; older ones the window too.
    def get_file_items(self, *args):
        files = args[-1]
        if not files or any(f.get_uri_scheme() != "file" for f in files):
            return []
        item = Nautilus.MenuItem(
            name="RivuvaMenu::EraseSecurely",
            label="Erase Securely with Rivuva...",
            tip="List the selected files and folders in Rivuva's erase list",
            icon="rivuva",
        )
        item.connect("activate", self._erase, files)
        return [item]
