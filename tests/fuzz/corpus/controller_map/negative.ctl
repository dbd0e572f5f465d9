[Controllers]
ControllerNumbers=-5
Ctrl000=x
