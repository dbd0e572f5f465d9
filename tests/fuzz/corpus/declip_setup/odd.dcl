Samples=5
; no section
[Declipping]
dB="  -6.5  "
Smooth=99999999999999999999
