# Windows tests of the mailers, run under Wine.
