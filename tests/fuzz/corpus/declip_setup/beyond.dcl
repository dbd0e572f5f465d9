[declipping]
samples = 31
dB=1e400
Smooth=19
Flags=-1
[Declipping]
Samples=1
