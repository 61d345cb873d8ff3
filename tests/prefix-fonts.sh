# Sourced by the scripts that make Wine prefixes: Wine's own fonts (MS Sans
# Serif, Tahoma, Marlett for the title bars, ...), which this Wine does not
# find where Debian installs them, copied into a prefix's Fonts folder, where
# it does. (The system's fonts it finds: WenQuanYi Micro Hei has the Chinese
# and Japanese scripts with the Latin one, as the fonts of Windows for them
# have; Noto has a face for each other script, Devanagari, Thai, ..., most
# of them without Latin letters.)
install_prefix_fonts() { cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"; }
