// The check_catalogue_refuses fixture: a folder no layer places.
