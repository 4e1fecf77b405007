// The check_layers_refuses fixture: a header of the window layer.
