// Intentionally empty: keeps the window library non-empty before the window exists.
