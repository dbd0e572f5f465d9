[Declipping]
Samples=30
dB=-100
Smooth=18
Flags=0
