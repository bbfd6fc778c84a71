# The console font is converted to data at build time. Placeholder until the converter lands.
set(ORVANE_FONT_SOURCE "")
