// Replaced by the session code.
