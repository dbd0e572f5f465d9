[Declipping]
Samples=3
dB=-0.100000
Smooth=1
Flags=1
